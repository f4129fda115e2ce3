#pragma once
// libcups, opened when the first receipt is printed rather than with the
// program: it and what it loads (TLS, Kerberos, DNS-SD) are a tenth of the
// memory at start, and a counter may go all day without a receipt.

#include <cups/cups.h>

// Every libcups function the printing code calls.
#define TALVIREK_CUPS_FUNCTIONS(X)                                                                 \
    X(cupsAddOption)                                                                               \
    X(cupsEncodeOptions2)                                                                          \
    X(cupsEncryption)                                                                              \
    X(cupsFreeOptions)                                                                             \
    X(cupsSendRequest)                                                                             \
    X(cupsServer)                                                                                  \
    X(cupsSetPasswordCB2)                                                                          \
    X(cupsUser)                                                                                    \
    X(cupsWriteRequestData)                                                                        \
    X(httpAssembleURIf)                                                                            \
    X(httpClose)                                                                                   \
    X(httpConnect2)                                                                                \
    X(httpGetFd)                                                                                   \
    X(httpRead2)                                                                                   \
    X(httpSetTimeout)                                                                              \
    X(httpUpdate)                                                                                  \
    X(ippAddInteger)                                                                               \
    X(ippAddBoolean)                                                                               \
    X(ippAddString)                                                                                \
    X(ippAddStrings)                                                                               \
    X(ippAttributeString)                                                                          \
    X(ippDelete)                                                                                   \
    X(ippFindAttribute)                                                                            \
    X(ippFirstAttribute)                                                                           \
    X(ippGetCollection)                                                                            \
    X(ippGetCount)                                                                                 \
    X(ippGetGroupTag)                                                                              \
    X(ippGetInteger)                                                                               \
    X(ippGetName)                                                                                  \
    X(ippGetStatusCode)                                                                            \
    X(ippGetString)                                                                                \
    X(ippLength)                                                                                   \
    X(ippNew)                                                                                      \
    X(ippNewRequest)                                                                               \
    X(ippNextAttribute)                                                                            \
    X(ippReadIO)                                                                                   \
    X(ippSetString)                                                                                \
    X(ippPort)                                                                                     \
    X(pwgMediaForLegacy)                                                                           \
    X(pwgMediaForPPD)                                                                              \
    X(pwgMediaForPWG)

struct CupsLibrary {
#define TALVIREK_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    TALVIREK_CUPS_FUNCTIONS(TALVIREK_CUPS_MEMBER)
#undef TALVIREK_CUPS_MEMBER

    // The library, opened by the first call from whichever thread (others
    // wait for it) and kept until the process ends; null when it is not
    // installed or lacks a function, and then printing fails as with no
    // scheduler. Says why once on standard error.
    static const CupsLibrary* get();
    // Whether it is in the process already, opened or linked.
    static bool loaded();
};
