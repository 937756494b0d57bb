#pragma once

#include <QString>
#include <QTemporaryDir>

// Gives a test its own application home (Documents, preferences, stores) in a
// temporary folder that is removed again; the real home is never touched.
// Create one per test function (or in init()) so tests do not see each other's files.
class TestHome
{
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString documents() const;

    // Copies the seed database of the package to Documents/Kelvura_core.db, as
    // launch does, and returns the copy's path.
    QString installSeedDatabase() const;

private:
    QTemporaryDir m_dir;
};
