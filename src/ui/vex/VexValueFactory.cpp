#include "ui/vex/VexValueFactory.h"

#include "ui/vex/VexArray.h"
#include "ui/vex/VexScalars.h"

VexValue* VexValueFactory::CreateString(const char* text) {
    return VexString::Create(text);
}

VexValue* VexValueFactory::CreateInteger(int value) {
    return VexInteger::Create(value);
}

VexValue* VexValueFactory::CreateFloat(float value) {
    return VexFloat::Create(value);
}

VexValue* VexValueFactory::CreateBoolean(bool value) {
    return VexBoolean::Create(value);
}

VexValue* VexValueFactory::CreateArray(int n, VexValue** values) {
    return new VexArray(n < 0 ? 0 : n, values);
}
