#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovix::testing {

// One country's figures as a save writes them; each is the text after its keyword.
struct CountryLines {
    std::string tag;
    std::string badboy = "3";
    std::string treasury = "120.5";
    std::string major = "yes";
    std::string income = "15.25";
    std::string inflation = "0.025";
    std::string land = "5", naval = "4", stability = "-1", trade = "2", infra = "3";
};

// The header line a save starts with, and the block that closes it.
inline constexpr std::string_view kSaveHeader = "header = {\r\n}\r\n";

// A country block in the game's layout, every line indented by one blank and ended by `eol`.
inline std::string CountryBlock(const CountryLines& c, std::string_view eol = "\r\n") {
    const std::string e(eol);
    return "country = {" + e + " tag = " + c.tag + e + " badboy = " + c.badboy + e +
           " major = " + c.major + e + " treasury = " + c.treasury + e + " income = " + c.income +
           e + " inflation = " + c.inflation + e + " technology = {" + e +
           "  land = { level = " + c.land + " }" + e + "  naval = { level = " + c.naval + " }" + e +
           "  stability = { level = " + c.stability + " }" + e +
           "  trade = { level = " + c.trade + " }" + e + "  infra = { level = " + c.infra + " }" +
           e + " }" + e + "}" + e;
}

// A whole save: the header, then one block per country.
inline std::string SaveWith(const std::vector<CountryLines>& countries,
                            std::string_view eol = "\r\n") {
    std::string text = "header = {" + std::string(eol) + "}" + std::string(eol);
    for (const CountryLines& c : countries) text += CountryBlock(c, eol);
    return text;
}

}  // namespace tovix::testing
