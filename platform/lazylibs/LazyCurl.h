#pragma once

#include <curl/curl.h>

#include <string>

// libcurl's functions the HTTP session calls, opened (and set up once) the
// first time a transfer is made: the program's main job fetches nothing,
// and the library with the TLS and name libraries it brings costs 5 MB
// resident once mapped. Until it is open, EasyInit() answers null; the
// other functions are only reached with a handle it made. Named without
// the curl_ prefix: curl.h makes macros of curl_easy_setopt and
// curl_easy_getinfo.
namespace LazyCurl {

// Why no transfer can be made, naming the library; empty while one can.
std::string Error();

CURL* EasyInit();
CURLcode EasyPerform(CURL* curl);
const char* EasyStrerror(CURLcode code);
void EasyCleanup(CURL* curl);
curl_slist* SlistAppend(curl_slist* list, const char* text);
void SlistFreeAll(curl_slist* list);

using SetoptFunction = CURLcode (*)(CURL*, CURLoption, ...);
using GetinfoFunction = CURLcode (*)(CURL*, CURLINFO, ...);
SetoptFunction Setopt();
GetinfoFunction Getinfo();

template <typename Value>
CURLcode EasySetopt(CURL* curl, CURLoption option, Value value)
{
    return Setopt()(curl, option, value);
}

template <typename Value>
CURLcode EasyGetinfo(CURL* curl, CURLINFO info, Value value)
{
    return Getinfo()(curl, info, value);
}

} // namespace LazyCurl
