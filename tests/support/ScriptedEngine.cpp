/*
 * Provides a fake office program for tests. Every call through the engine, the application or the
 * document is routed through ScriptedEngine::record. That appends it to the shared calls list and
 * may throw a configured OfficeError. Constructing an engine installs it and remembers the one it
 * replaced. Destruction restores that one, so nested engines must end in reverse order of
 * creation.
 */
#include "support/ScriptedEngine.h"

#include "TestSeams.h"
#include "conversion/Engines.h"

namespace quillore::test {

namespace {
// The engine currently installed, so the next one can remember and later restore it.
OfficeEngine* g_installed = nullptr;

class ScriptedDocument : public OfficeDocument {
public:
    explicit ScriptedDocument(ScriptedEngine& engine) : m_engine(engine) {}
    // Releases are appended directly rather than through record, so they can never be made to
    // fail.
    ~ScriptedDocument() override { m_engine.calls.push_back("release document"); }
    void saveAs(const std::string& outputPath, TemplateFormat format) override
    {
        // The format is recorded as its integer value, giving e.g. "saveAs /d/a.dot 1".
        m_engine.record("saveAs", outputPath + ' ' + std::to_string(static_cast<int>(format)));
        if (m_engine.onSaveAs)
            m_engine.onSaveAs(outputPath, format);
    }

private:
    ScriptedEngine& m_engine;
};

class ScriptedApplication : public OfficeApplication {
public:
    explicit ScriptedApplication(ScriptedEngine& engine) : m_engine(engine) {}
    ~ScriptedApplication() override { m_engine.calls.push_back("release application"); }
    std::unique_ptr<OfficeDocument> open(const std::string& path) override
    {
        m_engine.record("open", path);
        return std::make_unique<ScriptedDocument>(m_engine);
    }
    void quit() override { m_engine.record("quit"); }
    std::string name() override
    {
        m_engine.record("name");
        // A running instance answers with runningName; one that was created answers with product.
        return m_engine.runningName.value_or(m_engine.product);
    }
    std::string version() override
    {
        m_engine.record("version");
        return m_engine.productVersion;
    }

private:
    ScriptedEngine& m_engine;
};
} // namespace

ScriptedEngine::ScriptedEngine()
{
    m_previous = g_installed;
    g_installed = this;
    setOfficeEngine(this);
}

ScriptedEngine::~ScriptedEngine()
{
    g_installed = m_previous;
    setOfficeEngine(m_previous);
}

QStringList ScriptedEngine::callList() const
{
    QStringList out;
    for (const std::string& c : calls)
        out << QString::fromStdString(c);
    return out;
}

void ScriptedEngine::record(const std::string& operation, const std::string& argument)
{
    // The full text is looked up before the bare operation. With failures holding both "open" and
    // "open /d/a.doc", opening /d/a.doc throws the second description, while any other open throws
    // the first.
    calls.push_back(argument.empty() ? operation : operation + ' ' + argument);
    auto it = failures.find(calls.back());
    if (it == failures.end())
        it = failures.find(operation);
    if (it != failures.end())
        throw OfficeError(it->second);
}

std::unique_ptr<OfficeApplication> ScriptedEngine::create()
{
    record("create");
    return std::make_unique<ScriptedApplication>(*this);
}

std::unique_ptr<OfficeApplication> ScriptedEngine::getRunning()
{
    record("getRunning");
    // With no runningName there is no instance to attach to, so getRunning fails after being
    // recorded.
    if (!runningName)
        throw OfficeError("ActiveX component can't create object");
    return std::make_unique<ScriptedApplication>(*this);
}

} // namespace quillore::test
