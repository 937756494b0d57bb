#pragma once

#include <QByteArray>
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

    // SHA-256 of a file's bytes; empty when it cannot be read (to tell whether a
    // file was changed or replaced).
    static QByteArray fileDigest(const QString &path);

private:
    QTemporaryDir m_dir;
};
