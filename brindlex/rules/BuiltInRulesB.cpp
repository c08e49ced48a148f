// Set B is set A without the technology Radio: the technologies after it move one index down,
// and the four references to Radio point elsewhere.
#include <cassert>

#include "rules/BuiltInRules.h"
#include "rules/BuiltInSet.h"

namespace {

using namespace BuiltIn;

// Scans set A's technologies for the given civilopedia key and returns that row's own index field,
// not its position in the array. It yields -2 when no row matches, and it runs at compile time for
// the constants below.
constexpr int TechA(const char* key)
{
    for (const TechRow& t : kTechsA)
        if (SameText(t.civilopediaEntry, key))
            return t.index;
    return -2;
}

constexpr int kRadio = TechA("TECH_Radio");
constexpr int kElectronics = TechA("TECH_Electronics");
constexpr int kAdvancedFlight = TechA("TECH_Advanced_Flight");
// Radio must sit at 64, and Electronics and Advanced Flight must come before it, so that TechInB
// leaves those two replacement targets unchanged.
static_assert(kRadio == 64 && kElectronics < kRadio && kAdvancedFlight < kRadio);

// A technology index of set A as set B numbers it; Radio itself is never asked for, since
// the references to it are replaced first.
int TechInB(int a)
{
    assert(a != kRadio);
    // For example, set A's 70 becomes 69 while 63 stays 63. Negative values, such as the -1 that
    // Tech stores as a prerequisite, are below kRadio and pass through unchanged.
    return a > kRadio ? a - 1 : a;
}

struct SetBSource : SetASource {
    BuildingRow Building(int i) const
    {
        BuildingRow r = kBuildingsA[i];
        // The replacement must come before TechInB runs, because TechInB asserts that it is never
        // given Radio.
        if (SameText(r.civEntry, "BLDG_Civil_Defense"))
            r.requiredAdvance = kElectronics;
        r.requiredAdvance = TechInB(r.requiredAdvance);
        r.renderedObsoleteBy = TechInB(r.renderedObsoleteBy);
        return r;
    }

    CitizenRow Citizen(int i) const
    {
        CitizenRow r = kCitizensA[i];
        r.prerequisite = TechInB(r.prerequisite);
        return r;
    }

    ScenarioRow Scenario() const
    {
        ScenarioRow r = kScenarioA;
        // The scenario row differs from set A only in this bits field.
        r.VictoryConditionAndRuleSetBits = 0x40000;
        return r;
    }

    ResourceRow Resource(int i) const
    {
        ResourceRow r = kResourcesA[i];
        r.prerequisite = TechInB(r.prerequisite);
        return r;
    }

    GovernmentRow Government(int i) const
    {
        GovernmentRow r = GovernmentA(i);
        r.numbers.prerequisiteTechnologyIndex = TechInB(r.numbers.prerequisiteTechnologyIndex);
        return r;
    }

    UnitRow Unit(int i) const
    {
        // Calling SetASource::Unit rather than reading kUnitsA means the strategy copy rows past
        // kUnitsA are remapped too.
        UnitRow r = SetASource::Unit(i);
        r.required = TechInB(r.required);
        return r;
    }

    RaceRow Race(int i) const
    {
        RaceRow r = RaceA(i);
        r.numbers.freeTech1Index = TechInB(r.numbers.freeTech1Index);
        r.numbers.freeTech2Index = TechInB(r.numbers.freeTech2Index);
        r.numbers.freeTech3Index = TechInB(r.numbers.freeTech3Index);
        r.numbers.freeTech4Index = TechInB(r.numbers.freeTech4Index);
        return r;
    }

    TechRow Tech(int i) const
    {
        // Set B's row i is set A's row i below Radio and set A's row i+1 from Radio on, so B's 64
        // is A's 65. The index is then rewritten to i.
        TechRow r = kTechsA[i < kRadio ? i : i + 1];
        r.index = i;
        if (SameText(r.civilopediaEntry, "TECH_Motorized_Transportation"))
            r.prerequisite2 = -1;
        if (SameText(r.civilopediaEntry, "TECH_Advanced_Flight"))
            r.prerequisite2 = kElectronics;
        r.prerequisite1 = TechInB(r.prerequisite1);
        r.prerequisite2 = TechInB(r.prerequisite2);
        r.prerequisite3 = TechInB(r.prerequisite3);
        r.prerequisite4 = TechInB(r.prerequisite4);
        return r;
    }

    WorkerJobRow WorkerJob(int i) const
    {
        WorkerJobRow r = kWorkerJobsA[i];
        // Radar Tower is pointed at Advanced Flight before remapping, for the same reason as Civil
        // Defense above.
        if (SameText(r.civilopediaEntry, "TFRM_Radar_Tower"))
            r.required = kAdvancedFlight;
        r.required = TechInB(r.required);
        return r;
    }
};

// The counts match set A's except for 83 technologies, one fewer than set A's 84.
constinit SetStorage<83, 6, 8, 26, 8, 141, 32, 83, 14, 13> setB;

} // namespace

void BuildRulesSetB() { setB.Build(SetBSource{}); }

void FreeRulesSetB() { setB.Free(); }

RulesSet* BuiltInRulesB() { return setB.Describe(); }
