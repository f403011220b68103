/*
 * Joins the version and the address into one string first, so the console gets three whole lines,
 * the outer two empty.
 */
#include "driver/banner.hpp"

#include "common/program_identity.hpp"

#include <string>

namespace nordfalk {

void printBanner(Console& console) {
    std::string bannerLine = "NordFalk V";
    bannerLine += programVersion;
    bannerLine += " von ";
    bannerLine += authorAddress;
    writeConsoleLine(console, "");
    writeConsoleLine(console, bannerLine);
    writeConsoleLine(console, "");
}

} // namespace nordfalk
