#pragma once
#include "tests/support/test_dir.h"
