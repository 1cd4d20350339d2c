#pragma once

// The host's way to make script values. Each value starts unreferenced and
// queued for the end-of-frame release: a host that keeps one adds a
// reference (or a GC root for a long-lived one).

class VexValue;

class VexValueFactory {
public:
    static VexValue* CreateString(const char* text);
    static VexValue* CreateInteger(int value);
    static VexValue* CreateFloat(float value);
    static VexValue* CreateBoolean(bool value);
    // An array of n elements from `values` (each counted).
    static VexValue* CreateArray(int n, VexValue** values);
};
