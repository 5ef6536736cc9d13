#pragma once

// Qt strings print as text in failure messages.
#include "support/test_support.h"
