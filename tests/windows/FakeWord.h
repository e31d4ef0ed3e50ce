#pragma once

// An in-process stand-in for Word's automation objects: the application, its Documents
// collection and a document. It answers GetIDsOfNames from a name table (case-insensitive, as
// Word does), records every call with its arguments as received, logs each object's final
// release, and fails a chosen member on request.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <ole2.h>
#include <oleauto.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fakeword {

struct Argument {
    VARTYPE type = VT_EMPTY; // without VT_BYREF
    bool byRef = false;
    std::wstring text;
    long number = 0;
    bool boolean = false;
};

struct Call {
    std::string object;  // "Application", "Documents", "Document"
    std::wstring member; // from the DISPID; "(0)" for the default member
    WORD flags = 0;
    std::vector<Argument> arguments;          // as passed: last argument first
    std::vector<std::wstring> namedArguments; // names of rgdispidNamedArgs, same order
};

struct Failure {
    HRESULT result = S_OK;    // what Invoke returns
    std::wstring description; // EXCEPINFO text when result is DISP_E_EXCEPTION
    HRESULT scode = S_OK;     // EXCEPINFO scode
    bool deferred = false;    // fill EXCEPINFO only through pfnDeferredFillIn
};

struct State {
    std::vector<std::string> events; // "put AutomationSecurity", "call Open", "release Document"…
    std::vector<std::vector<std::wstring>> namesAsked; // one entry per GetIDsOfNames call
    std::vector<Call> calls;
    std::map<std::wstring, Failure> failures; // member name → failure
    HRESULT everyCallFails = S_OK;            // a Word that has gone away
    std::wstring defaultValue = L"Microsoft Word";
    // Called with every call once it is recorded, before a failure is looked up: the stand-in
    // that runs as a COM server acts on the calls (it writes the file SaveAs names).
    std::function<void(const Call&)> onCall;
};

// A new application object with one reference, for the engine to own.
IDispatch* newApplication(State& state);

} // namespace fakeword
