/*
 * Builds a cQoxPlayer or a cComputer on request and passes its ownership to the caller.
 */
#include "dance/brain/brain_factory.h"

#include "characters/rider/rider_services.h"
#include "dance/brain/Computer.h"
#include "dance/brain/QoxPlayer.h"

namespace {

class cDanceBrainFactory final : public iRiderBrainFactory {
public:
    std::unique_ptr<cBaseBrain> createPlayer(eBrainType type) override {
        return std::make_unique<cQoxPlayer>(type);
    }
    std::unique_ptr<cBaseBrain> createComputer(
        const Population::tComputerInitializer& init) override {
        return std::make_unique<cComputer>(init);
    }
};

// Has static lifetime, because InstallDanceBrains hands out its address rather than a copy.
cDanceBrainFactory gFactory;

}  // namespace

void InstallDanceBrains() {
    SetRiderBrainFactory(&gFactory);
}
