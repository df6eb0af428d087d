// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Windows API, on Windows only, without the min and max macros that would break
// std::min and std::max.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
