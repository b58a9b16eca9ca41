// Xlib's hook that converts an event as it comes off the connection
// (XESetWireToEvent, in Xlibint.h), without that header's min and max macros.
#pragma once

#include <X11/Xlibint.h>
#undef min
#undef max
