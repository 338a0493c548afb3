// One line to the platform's diagnostic log (stderr where the foundation
// library is not linked).
#pragma once

#include <string_view>

namespace PushRelay {

void RelayLog(std::string_view line);

}  // namespace PushRelay
