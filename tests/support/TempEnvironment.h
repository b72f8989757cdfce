#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

// Base fixture: every test gets its own documents folder, data folder and user-defaults file, so
// tests never see each other's files or the user's own.
class TempEnvironment : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString documentsPath() const;
    QString dataPath() const;
    // A file path inside the test's temporary folder.
    QString tempPath(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// Turns the event loop until `done` answers true or `timeoutMs` passes; answers `done()`.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000);
