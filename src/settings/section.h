// Where Lorvex's settings stand in the settings file.
#pragma once

namespace lorvex {

constexpr const char* kSection = "System";

}  // namespace lorvex
