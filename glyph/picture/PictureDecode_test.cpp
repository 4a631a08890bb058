// SPDX-License-Identifier: MIT
#include "PictureDecode.h"

#include <gtest/gtest.h>
