#pragma once

#include "net/tag_value_reader.h"

// The tag layouts of the Agent replies, one object each, read by their
// handlers and used as they are by the tests, fuzzers and benchmarks.
namespace brimlo::agent {

const net::TagValueLayout& loginReplyLayout();        // ResLoginProc
const net::TagValueLayout& userInfoLayout();          // ResUserInfoProc
const net::TagValueLayout& errorReplyLayout();        // ResErrorProc, every channel
const net::TagValueLayout& oldConfLayout();           // ResOldConfProc
const net::TagValueLayout& newConfLayout();           // ResNewConfProc
const net::TagValueLayout& newServiceExpenseLayout(); // ResNewServiceExpenseProc

// Tag positions of the configuration reply.
namespace conf {
enum Tag {
    ConfDate,
    AgentIP,
    EvidenceIP,
    UpdateIP,
    TSAIP,
    AgentPort,
    EvidencePort,
    UpdatePort,
    TSAPort,
    IdleTime,
    CycleTime,
    LastSearchTime,
    ConcernTime,
    EvidenceFileSize
};
} // namespace conf

} // namespace brimlo::agent
