#pragma once

#include "SignUpTermsTable.h"

// The screen the welcome screen opens (modal, "tt://reacceptTandC") when the service says its
// terms of use changed: the new terms' text with its links and AGREE AND CONTINUE. Agreeing
// accepts the terms, keeps the acceptance pending until the service confirms it, queues a
// settings upload that carries it and closes the screen; "Welcome" closes it without agreeing.
//
// It maps the profile editors' addresses while it lives. Main thread only.
class ReacceptTandCController : public SignUpTermsTable
{
    Q_OBJECT

public:
    explicit ReacceptTandCController(QObject *parent = nullptr);

    void continueSignUp() override;

    static QList<std::pair<QString, QString>> editorPatterns();

protected:
    void buildRows() override;

private:
    // The profile rows this screen keeps ready for its editors (not shown in the table).
    QList<TableItemPtr> m_profileItems;
};
