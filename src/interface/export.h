// The one export macro: exported functions are thin extern "C" wrappers
// marked with it; every other symbol of the library has hidden visibility.
#pragma once

#ifndef VELT_CRYPT_BUILDING
#define VELT_CRYPT_BUILDING 1
#endif
#include "velt_crypt.h"

#define VELT_EXPORT extern "C" VELT_CRYPT_API
