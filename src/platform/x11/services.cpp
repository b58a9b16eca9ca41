// The toolkit's Screen object on X (App.Path is posix/app_path.cpp).
#include <unistd.h>

#include <string>

#include "platform/toolkit.h"
#include "platform/x11/connection.h"

namespace lorvex {

float Screen::Width() { return static_cast<float>(x11::X().width) * TwipsPerPixelX(); }
float Screen::Height() { return static_cast<float>(x11::X().height) * TwipsPerPixelY(); }
float Screen::TwipsPerPixelX() { return x11::X().twips_per_pixel; }
float Screen::TwipsPerPixelY() { return x11::X().twips_per_pixel; }

}  // namespace lorvex
