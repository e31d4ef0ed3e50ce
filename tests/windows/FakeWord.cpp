/*
 * Implements an in-process IDispatch that answers as Word's application, its Documents collection
 * and a document, told apart only by the kind string each object carries. Every object created
 * from one newApplication call shares the caller's State. GetIDsOfNames maps names through the
 * fixed table. Invoke records the call with its decoded arguments, logs a verb line to events,
 * runs onCall, then either returns a configured failure or fakes a result. Application.Documents
 * yields a Documents object and Documents.Open a Document, each handed over with one reference;
 * the State must outlive every object, since Release writes to it.
 */
#include "FakeWord.h"

#include <algorithm>
#include <cwctype>

#include "platform/WinFiles_win.h"

namespace fakeword {

namespace {

// Word's names; the argument DISPIDs are deliberately not in argument order, so that a
// caller which ignores them and relies on positions is caught.
const std::vector<std::pair<std::wstring, DISPID>>& nameTable()
{
    // Each DISPID appears once, so the reverse lookup in nameOf finds a single name for every id
    // in this table.
    static const std::vector<std::pair<std::wstring, DISPID>> table = {
        {L"Documents", 6},
        {L"Open", 19},
        {L"SaveAs", 102},
        {L"Quit", 1105},
        {L"AutomationSecurity", 400},
        {L"DisplayAlerts", 94},
        {L"FileName", 7},
        {L"FileFormat", 3},
        {L"LockComments", 10},
        {L"Password", 1},
        {L"AddToRecentFiles", 9},
        {L"WritePassword", 12},
        {L"ReadOnlyRecommended", 5},
        {L"EmbedTrueTypeFonts", 2},
        {L"SaveNativePictureFormat", 8},
        {L"SaveFormsData", 4},
        {L"SaveAsAOCELetter", 11},
    };
    return table;
}

std::wstring lower(std::wstring text)
{
    // Folds one wide character at a time with towlower, so "documents" and "DOCUMENTS" both match
    // the table's "Documents".
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

std::wstring nameOf(DISPID id)
{
    // The two reserved ids get fixed labels: DISPID_VALUE is the default member, and
    // DISPID_PROPERTYPUT is the named argument a property put carries, so a put records "(put)" in
    // namedArguments.
    if (id == DISPID_VALUE)
        return L"(0)";
    if (id == DISPID_PROPERTYPUT)
        return L"(put)";
    for (const auto& [name, value] : nameTable())
        if (value == id)
            return name;
    // An id outside the table is recorded under this label rather than rejected; Invoke still
    // succeeds for it unless a failure is registered under "(unknown)".
    return L"(unknown)";
}

// Points at the failure whose EXCEPINFO is filled lazily; it lives in a State's failures map, so
// that entry must still exist when the caller runs the fill-in.
Failure* s_deferred = nullptr;

HRESULT STDAPICALLTYPE fillDeferred(EXCEPINFO* info)
{
    // A later deferred failure replaces the pointer, so the fill-in reports whichever deferred
    // failure Invoke returned most recently.
    info->bstrDescription = SysAllocString(s_deferred->description.c_str());
    info->scode = s_deferred->scode;
    return S_OK;
}

class Object final : public IDispatch {
public:
    Object(State& state, std::string kind) : m_state(state), m_kind(std::move(kind)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
            *object = static_cast<IDispatch*>(this);
            // Counted like any returned interface pointer, so the caller must Release it.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG refs = --m_refs;
        if (refs == 0) {
            // Logged before the delete; "release Application" in events is how a test tells that
            // the final reference went.
            m_state.events.push_back("release " + m_kind);
            delete this;
        }
        return refs;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override
    {
        std::vector<std::wstring> asked;
        HRESULT result = S_OK;
        for (UINT i = 0; i < count; ++i) {
            asked.emplace_back(names[i]);
            // Every id starts as DISPID_UNKNOWN; an unknown name keeps it while the known names in
            // the same request are still filled, and the whole call reports DISP_E_UNKNOWNNAME.
            ids[i] = DISPID_UNKNOWN;
            for (const auto& [name, value] : nameTable())
                if (lower(name) == lower(names[i]))
                    ids[i] = value;
            if (ids[i] == DISPID_UNKNOWN)
                result = DISP_E_UNKNOWNNAME;
        }
        // One entry per request, holding the names exactly as asked, not lowercased.
        m_state.namesAsked.push_back(asked);
        return result;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* info, UINT*) override
    {
        // IDispatch requires IID_NULL here; any other interface id is rejected before anything is
        // recorded.
        if (!IsEqualIID(riid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        Call call{m_kind, nameOf(id), flags, {}, {}};
        for (UINT i = 0; i < params->cArgs; ++i) {
            const VARIANT& v = params->rgvarg[i];
            Argument a;
            // By-reference arguments are dereferenced so a test sees the value either way; types
            // other than BSTR, I4 and BOOL keep only their type.
            a.byRef = (V_VT(&v) & VT_BYREF) != 0;
            a.type = V_VT(&v) & ~VT_BYREF;
            if (a.type == VT_BSTR) {
                const BSTR text = a.byRef ? *V_BSTRREF(&v) : V_BSTR(&v);
                // A null BSTR is recorded as empty text.
                a.text.assign(text ? text : L"", SysStringLen(text));
            } else if (a.type == VT_I4) {
                a.number = a.byRef ? *V_I4REF(&v) : V_I4(&v);
            } else if (a.type == VT_BOOL) {
                a.boolean = (a.byRef ? *V_BOOLREF(&v) : V_BOOL(&v)) != VARIANT_FALSE;
            }
            call.arguments.push_back(a);
        }
        for (UINT i = 0; i < params->cNamedArgs; ++i)
            call.namedArguments.push_back(nameOf(params->rgdispidNamedArgs[i]));
        m_state.calls.push_back(call);

        const std::wstring member = call.member;
        // Put is tested first, then method; a caller passing DISPATCH_METHOD |
        // DISPATCH_PROPERTYGET, for example, is logged as "call ".
        const char* verb = (flags & DISPATCH_PROPERTYPUT) ? "put "
                           : (flags & DISPATCH_METHOD)    ? "call "
                                                          : "get ";
        m_state.events.push_back(verb + quillore::win::narrow(member));
        // onCall runs before the failures are consulted, so a handler can add or erase a failure
        // that then applies to this same call.
        if (m_state.onCall)
            m_state.onCall(m_state.calls.back());

        // Any failing value makes every call fail, after it has been recorded and logged.
        if (FAILED(m_state.everyCallFails))
            return m_state.everyCallFails;
        const auto failure = m_state.failures.find(member);
        if (failure != m_state.failures.end()) {
            Failure& f = failure->second;
            // EXCEPINFO is touched only for DISP_E_EXCEPTION and only when the caller passed one;
            // other failures return just their HRESULT.
            if (f.result == DISP_E_EXCEPTION && info) {
                *info = EXCEPINFO{};
                if (f.deferred) {
                    s_deferred = &f;
                    // Everything stays zeroed except the fill-in, so the description and scode
                    // arrive only if the caller calls it.
                    info->pfnDeferredFillIn = fillDeferred;
                } else {
                    if (!f.description.empty())
                        info->bstrDescription = SysAllocString(f.description.c_str());
                    info->bstrSource = SysAllocString(L"Microsoft Word");
                    info->scode = f.scode;
                }
            }
            return f.result;
        }

        if (result)
            VariantInit(result);
        if (m_kind == "Application" && member == L"Documents" && result) {
            V_VT(result) = VT_DISPATCH;
            V_DISPATCH(result) = new Object(m_state, "Documents");
        } else if (m_kind == "Documents" && member == L"Open" && result) {
            V_VT(result) = VT_DISPATCH;
            V_DISPATCH(result) = new Object(m_state, "Document");
        } else if (m_kind == "Application" && id == DISPID_VALUE && result) {
            V_VT(result) = VT_BSTR;
            V_BSTR(result) = SysAllocString(m_state.defaultValue.c_str());
        }
        return S_OK;
    }

private:
    State& m_state;
    std::string m_kind;
    // Starts at one: the creator owns that first reference.
    ULONG m_refs = 1;
};

} // namespace

IDispatch* newApplication(State& state)
{
    // Logged before the object exists, so each application's history in events begins with
    // "create".
    state.events.push_back("create");
    return new Object(state, "Application");
}

} // namespace fakeword
