#pragma once

#include "core/reads_ui_too.h"
