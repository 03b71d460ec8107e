#pragma once
// The codes a person can scan against the fixture catalog (the table in the
// README's sandbox section): each finds exactly one product with an
// identifier search of its type.
struct FixtureCode {
    const char* type;  // identifiersType
    const char* code;
    const char* asin;  // the product it finds
};

inline constexpr FixtureCode kFixtureCodes[] = {
    // Books: ISBN-13 in, ASIN = ISBN-10 out.
    {"ISBN", "9780306406157", "0306406152"},
    {"ISBN", "9780060173364", "006017336X"},
    {"ISBN", "9781843560289", "1843560283"},
    {"ISBN", "9781843560296", "1843560291"},
    {"ISBN", "9781843560319", "1843560313"},
    {"ISBN", "9780199535569", "0199535566"},
    {"ISBN", "9780571091102", "0571091105"},
    {"ISBN", "9781861972712", "1861972717"},
    {"ISBN", "9780143039433", "0143039431"},
    {"EAN", "9780143039433", "0143039431"},
    // UPC.
    {"UPC", "012345678905", "B0SBX00001"},
    {"UPC", "084215001175", "B0SBX00003"},
    {"UPC", "084215002332", "B0SBX00005"},
    {"UPC", "084215003414", "B0SBX00007"},
    {"UPC", "084215004558", "B0SBX00008"},
    {"UPC", "084215005623", "B0SBX00009"},
    {"UPC", "084215006781", "B0SBX00010"},
    {"UPC", "084215007818", "B0SBX00011"},
    {"UPC", "084215008990", "B0SBX00012"},
    {"UPC", "084215009003", "B0SBX00013"},
    {"UPC", "084215010016", "B0SBX00015"},
    {"UPC", "084215011129", "B0SBX00016"},
    {"UPC", "084215012232", "B0SBX00017"},
    {"UPC", "084215013345", "B0SBX00018"},
    // EAN.
    {"EAN", "4006381333931", "B0SBX00002"},
    {"EAN", "5701234567899", "B0SBX00004"},
    {"EAN", "4012345678901", "B0SBX00014"},
    {"EAN", "0084215002332", "B0SBX00005"},
    // JAN and GTIN.
    {"JAN", "4901234567894", "B0SBX00006"},
    {"GTIN", "10084215003411", "B0SBX00007"},
    {"GTIN", "00012345678905", "B0SBX00001"},
    // ASIN.
    {"ASIN", "B0SBX00012", "B0SBX00012"},
    {"ASIN", "006017336X", "006017336X"},
};
