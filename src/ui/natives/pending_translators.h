#pragma once

// The language, movie and credits objects, registered with the others.

#include "ui/natives/cCreditsCmdTranslator.h"
#include "ui/natives/cLanguageCmdTranslator.h"
#include "ui/natives/cMovieCmdTranslator.h"
