/*
 * Builds the tag layouts of six Agent replies. Each is a function-local static that is created
 * once on first use and then returned by reference. A layout names its reply, lists its tags in
 * order and carries a number. The handlers read values by position, so the order of the tags here
 * is the index they use.
 */
#include "agent/agent_layouts.h"

#include "base/config.h"

namespace brimlo::agent {

const net::TagValueLayout& loginReplyLayout() {
    // ResLoginProc reads positions 0 to 2 as the user name, the version flag and the one-time
    // value, so moving a tag shifts those reads.
    static const net::TagValueLayout layout("ResLoginProc", {{"UserName"}, {"VersionOK"}, {"OTP"}}, 2031);
    return layout;
}

const net::TagValueLayout& userInfoLayout() {
    static const net::TagValueLayout layout(
        "ResUserInfoProc", {{"Confidence"}, {"Mileage"}, {"AuthMethod"}, {"WebMsg"}, {"SPoint"}, {"Store#"}}, 2033);
    return layout;
}

const net::TagValueLayout& errorReplyLayout() {
    static const net::TagValueLayout layout("ResErrorProc", {{"UserID"}, {"Code"}, {"ErrorDate"}, {"Desc"}}, 2071);
    return layout;
}

const net::TagValueLayout& oldConfLayout() {
    static const net::TagValueLayout layout("ResOldConfProc", {{"LastSearchTime"}, {"ConfOK"}}, 2035);
    return layout;
}

const net::TagValueLayout& newConfLayout() {
    // Each of the three address tags can take up to base::kMaxAddresses values, which are read
    // with a count and an index. The tag order must match the conf::Tag enum, whose names index
    // these values in ResNewConfProc.
    static const net::TagValueLayout layout("ResNewConfProc",
                                            {{"ConfDate"},
                                             {"AgentIP", base::kMaxAddresses},
                                             {"EvidenceIP", base::kMaxAddresses},
                                             {"UpdateIP", base::kMaxAddresses},
                                             {"TSAIP"},
                                             {"AgentPort"},
                                             {"EvidencePort"},
                                             {"UpdatePort"},
                                             {"TSAPort"},
                                             {"IdleTime"},
                                             {"CycleTime"},
                                             {"LastSearchTime"},
                                             {"ConcernTime"},
                                             {"EvidenceFileSize"}},
                                            2039);
    return layout;
}

const net::TagValueLayout& newServiceExpenseLayout() {
    // ResNewServiceExpenseProc reads these seven tags in this order: a date, then six integers.
    static const net::TagValueLayout layout(
        "ResNewServiceExpenseProc", {{"ServiceExpenseDate"}, {"M1"}, {"M2"}, {"S1"}, {"S2"}, {"Tab"}, {"Icon"}}, 2081);
    return layout;
}

} // namespace brimlo::agent
