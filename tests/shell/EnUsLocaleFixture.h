#pragma once

#include "tests/support/TempEnvironment.h"

#include <QLocale>

// Runs a test under the en_US locale and puts the previous default back afterwards.
class EnUsLocaleFixture : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    }
    void TearDown() override
    {
        QLocale::setDefault(m_savedLocale);
        TempEnvironment::TearDown();
    }

private:
    QLocale m_savedLocale;
};
