/*
 * Builds the ResBusinessOk tag layout once, on first call, and returns that same object every
 * time.
 */
#include "business/business_layouts.h"

#include "base/codes.h"

namespace brimlo::business {

const net::TagValueLayout& businessOkLayout() {
    static const net::TagValueLayout layout("ResBusinessOk", {{"BusinessCode"}, {"Serial#"}}, code::BusinessOkFirstTag);
    return layout;
}

} // namespace brimlo::business
