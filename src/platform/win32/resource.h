// Resource identifiers shared by lorvex.rc and the code.
#pragma once

#define IDI_LORVEX 1
