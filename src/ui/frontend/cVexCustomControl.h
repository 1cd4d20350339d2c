#pragma once

// A game-drawn element inside a UI movie. The movie marks a shape with a
// type name and a query string; the host finds the control that answers
// them and lets it draw in the shape's place.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/math/Matrix4.h"
#include "core/string/VKString.h"

class cVexShape;

class cVexCustomControl {
public:
    virtual ~cVexCustomControl() = default;

    virtual const char* GetTypeName() const = 0;
    // Type name, instance name and query: whether this control is the one
    // the query asks for.
    virtual bool MatchControl(const char* type, const char* instance, const char* query) = 0;
    virtual void UpdateCustomControlProperties(const char* /*query*/) {
        SetPropertiesUpdated(true);
    }
    virtual bool IsPropertiesUpdated() const { return mPropertiesUpdated; }
    virtual void SetPropertiesUpdated(bool updated) { mPropertiesUpdated = updated; }
    virtual void Update(unsigned int /*milliseconds*/) {}
    // Shape, vertex matrix, depth, colour scale and colour translation.
    virtual void Render(cVexShape* /*shape*/, const t4Matrix& /*matrix*/, float /*depth*/,
                        tARGB& /*scale*/, tARGB& /*translate*/) {}

protected:
    // The matching rule of the front end's controls: some "_BEID" pair of
    // the query names `id`; the walk ends at the first pair without "=".
    static bool MatchesId(const char* query, int32_t id);

    cVKString mName;
    bool mPropertiesUpdated = false;
};
