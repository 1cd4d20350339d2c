#pragma once

#include "world/stage.h"
