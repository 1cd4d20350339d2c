#pragma once

#include "ui/menu.h"
#include "core/reads_ui_too.h"
