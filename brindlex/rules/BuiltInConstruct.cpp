/*
 * Makes the list texts of one civilization and hands out C-string pointers into them. The
 * constructor appends every text to one vector in a fixed order (city names, great leader names,
 * forward era files, reverse era files). Only then does it slice the vector with Texts, because a
 * later push_back may reallocate the vector and move the strings that earlier pointers lead into.
 */
#include "rules/BuiltInConstruct.h"

namespace BuiltIn {

RaceLists::RaceLists(const RaceRow& r)
{
    const RaceTextRow& t = r.texts;
    // The barbarians have no leader and blank era files.
    const bool barbarians = t.index == 0;
    const std::string adjective = t.adjective;
    const std::string folder = std::string("Leaders/") + t.noun + "/Era";

    // With cityNameCount 2 and otherCityList false this adds adjective + " City 1" and adjective +
    // " City 2".
    for (int j = 1; j <= t.cityNameCount; ++j)
        texts.push_back(adjective + (r.otherCityList ? " Town " : " City ") + std::to_string(j));
    for (int j = 1; j <= t.greatLeaderNameCount; ++j)
        texts.push_back(adjective + " Hero " + std::to_string(j));
    for (int k = 1; k <= t.eraFileNameCount; ++k)
        texts.push_back(barbarians ? std::string() : folder + std::to_string(k) + ".flc");
    for (int k = 1; k <= t.eraFileNameCount; ++k)
        texts.push_back(barbarians ? std::string() : folder + std::to_string(k) + "Reverse.flc");
    leaderName = barbarians ? std::string() : adjective + " Leader";

    // Pointers only once every text is in place.
    std::size_t at = 0;
    cityNames = Texts(at, static_cast<std::size_t>(t.cityNameCount));
    at += cityNames.size();
    greatLeaderNames = Texts(at, static_cast<std::size_t>(t.greatLeaderNameCount));
    at += greatLeaderNames.size();
    eraForward = Texts(at, static_cast<std::size_t>(t.eraFileNameCount));
    at += eraForward.size();
    eraReverse = Texts(at, static_cast<std::size_t>(t.eraFileNameCount));
}

std::vector<const char*> RaceLists::Texts(std::size_t first, std::size_t n) const
{
    std::vector<const char*> out;
    for (std::size_t i = first; i < first + n; ++i)
        out.push_back(texts[i].c_str());
    return out;
}

} // namespace BuiltIn
