// Resource identifiers shared by lorvex.rc and the code. Include guards, not
// #pragma once: the resource compilers read this too.
#ifndef LORVEX_WIN32_RESOURCE_H
#define LORVEX_WIN32_RESOURCE_H

#define IDI_LORVEX 1

#endif
