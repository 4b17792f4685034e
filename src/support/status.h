// Passing a failure on: every failure is a CryptStatus returned at once.
#pragma once

#include "velt_crypt.h"

// Returns from the enclosing function with the status of `expr` unless it is
// STATUS_OK.
#define VELT_TRY(expr)                                        \
  do {                                                        \
    const CryptStatus velt_try_status = (expr);               \
    if (velt_try_status != STATUS_OK) return velt_try_status; \
  } while (false)
