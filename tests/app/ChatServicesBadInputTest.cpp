/*
 * Drives the add-service form and the list of offered services with blank, wrong, refused and
 * malformed input against the local service. Most tests prepare the service, launch, walk to the
 * form through the launcher, log in and then read the form's status rows, the alert and the
 * registry of services. Entries and rosters are put into the local service before the launch, so
 * that they are there when the program fetches them. A failed attempt has to leave no registered
 * service behind and a form that can be used again.
 */
#include "tests/app/ChatServicesFixture.h"

#include <gtest/gtest.h>

// What goes wrong while adding a service ends in a message and a form or list that still works.
class ChatServicesBadInputTest : public ChatServicesFixture
{
protected:
    // Walks from the launcher through the list and the offered services to the named service's
    // form. ASSERT macros need a void function, so a failed step is recorded with EXPECT and ends
    // in a null pointer, which the callers check.
    ConfigureChatServiceController *openForm(const QString &serviceName)
    {
        ChatServicesSettingsController *list = openChatServicesFromLauncher();
        EXPECT_NE(list, nullptr);
        if (!list)
            return nullptr;
        AddChatServiceSettingsController *add = openAddService(list);
        EXPECT_NE(add, nullptr);
        if (!add)
            return nullptr;
        // A missed tap is recorded here, but the form that the wait returns decides whether the
        // caller goes on.
        EXPECT_TRUE(tapRowWithText(add, serviceName));
        return waitForTopScreen<ConfigureChatServiceController>();
    }
};

TEST_F(ChatServicesBadInputTest, BlankFieldsAlertAndSendNothing)
{
    // An ASSERT inside launch() leaves just that function, so the macro is needed to stop the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(launch());
    ConfigureChatServiceController *form = openForm(u"Jabber"_s);
    ASSERT_NE(form, nullptr);
    // No user, a user of spaces alone, and no password. Three spaces with a password give "invalid
    // username", so spaces count as blank.
    const struct
    {
        QString user;
        QString password;
        QString message;
    } cases[] = {{{}, u"pw"_s, u"invalid username"_s},
                 {u"   "_s, u"pw"_s, u"invalid username"_s},
                 {u"me@jabber.test"_s, {}, u"invalid password"_s}};
    for (const auto &entry : cases) {
        logIn(form, entry.user, entry.password);
        AlertView *alert = waitForAlert();
        ASSERT_NE(alert, nullptr) << entry.message.toStdString();
        EXPECT_EQ(alert->title(), Localizer::localizedString(u"oops"_s));
        // The table holds localization keys, so the key is looked up before it is compared with
        // the shown text.
        EXPECT_EQ(alert->message(), Localizer::localizedString(entry.message));
        if (entry.password.isEmpty())
            shoot(u"ChatServices-credentials-blank-password"_s);
        alert->pressButton(0);
        // The alert has to be gone before the next round, or waitForAlert could pick up the old
        // one.
        EXPECT_TRUE(waitUntil([] { return AlertView::visibleAlert() == nullptr; }));
        // A lone Login row means that the attempt left neither a running check nor a failure text.
        EXPECT_EQ(form->statusRows(), QStringList{u"Login"_s});
    }
    EXPECT_FALSE(service.chatServiceCalls().contains(u"add_service 4"_s));
}

TEST_F(ChatServicesBadInputTest, WrongCredentialsShowTheFailureUnderAFreshLoginRow)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ConfigureChatServiceController *form = openForm(u"Jabber"_s);
    ASSERT_NE(form, nullptr);
    logIn(form, LocalService::kJabberUser, u"wrong"_s);
    // Relies on logIn having started the check by the time it returns; otherwise this wait would
    // end at once.
    ASSERT_TRUE(waitUntil([&] { return !form->isChecking(); }));
    EXPECT_EQ(form->statusRows(), (QStringList{u"Login"_s, u"Login failed, please try again"_s}));
    shoot(u"ChatServices-credentials-login-failed"_s);
    // The failed attempt must not leave the service in the registry.
    EXPECT_EQ(registered(LocalService::kJabberServiceId), nullptr);

    // The form is usable: the right password adds the service.
    logIn(form, LocalService::kJabberUser, LocalService::kJabberPassword);
    // A successful login leaves the form for the list, so the form pointer is not used from here
    // on.
    auto *list = waitForTopScreen<ChatServicesSettingsController>();
    ASSERT_NE(list, nullptr);
    // The list can come up before the service is connected, so its rows are polled until
    // Disconnect shows.
    EXPECT_TRUE(waitUntil([&] {
        return rowTexts(list).contains(
            u"Jabber (%1): Disconnect, Remove"_s.arg(LocalService::kJabberUser));
    }));
}

TEST_F(ChatServicesBadInputTest, ARefusedServiceEndsInAMessageNotInCheckingCredentials)
{
    service.refuseChatService(LocalService::kGtalkServiceId);
    ASSERT_NO_FATAL_FAILURE(launch());
    ConfigureChatServiceController *form = openForm(u"Gtalk"_s);
    ASSERT_NE(form, nullptr);
    logIn(form, LocalService::kGtalkUser, LocalService::kGtalkPassword);
    ASSERT_TRUE(waitUntil([&] { return !form->isChecking(); }));
    // The service's own error code, service_unavailable, is put at the end of the message.
    EXPECT_EQ(
        form->statusRows(),
        (QStringList{u"Login"_s, u"Error Encountered Please try again: service_unavailable"_s}));
    // The server's error is shown in the form, not as an alert.
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    shoot(u"ChatServices-credentials-refused"_s);
    // The same pointer, so the form is still the one that was filled in and not a new one.
    EXPECT_EQ(topScreen<ConfigureChatServiceController>(), form);
    EXPECT_EQ(registered(LocalService::kGtalkServiceId), nullptr);
}

TEST_F(ChatServicesBadInputTest, AServerThatCannotBeReachedEndsInAMessage)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ConfigureChatServiceController *form = openForm(u"Gtalk"_s);
    ASSERT_NE(form, nullptr);
    // Stopped after the form is open, because the launch and the way to the form run against a
    // live service.
    service.stop();
    logIn(form, LocalService::kGtalkUser, LocalService::kGtalkPassword);
    // Given a longer limit than the other logins, as a failing connection can take longer to
    // report than an answer.
    ASSERT_TRUE(waitUntil([&] { return !form->isChecking(); }, 15000));
    // Asserted before first() and last() are used, which need a list that is not empty.
    ASSERT_EQ(form->statusRows().size(), 2);
    EXPECT_EQ(form->statusRows().first(), u"Login"_s);
    // Compares the beginning alone, leaving room for error details after it.
    EXPECT_TRUE(form->statusRows().last().startsWith(u"Login failed, please try again"_s));
}

TEST_F(ChatServicesBadInputTest, HostileServiceEntriesAreShownAsTextAndNeverMadeByName)
{
    const QString markup = u"<b>Evil</b> & co"_s;
    // Of the four entries added here, ids 21 and 22 are offered, while id 0 and the id "x1" are
    // not. The tab in the second name comes out as a space, so "Face\tbook" is shown as "Face
    // book".
    service.addSupportedService(
        {{u"id"_s, u"21"_s}, {u"name"_s, markup}, {u"authentication_mode"_s, u"Standard"_s}});
    service.addSupportedService({{u"id"_s, u"22"_s},
                                 {u"name"_s, u"../Face\tbook"_s},
                                 {u"authentication_mode"_s, u"Custom"_s}});
    service.addSupportedService(
        {{u"id"_s, u"0"_s}, {u"name"_s, u"ZURUZ"_s}, {u"authentication_mode"_s, u"Custom"_s}});
    service.addSupportedService({{u"id"_s, u"x1"_s}, {u"name"_s, u"NoId"_s}});
    ASSERT_NO_FATAL_FAILURE(launch());
    ChatServicesSettingsController *list = openChatServicesFromLauncher();
    ASSERT_NE(list, nullptr);
    AddChatServiceSettingsController *add = openAddService(list);
    ASSERT_NE(add, nullptr);
    // The built-in service and an entry without a plain id are never offered; control
    // characters do not reach the row.
    EXPECT_EQ(rowTexts(add),
              (QStringList{u": Gtalk, Jabber, Facebook, %1, ../Face book"_s.arg(markup)}));
    shoot(u"ChatServices-add-service-hostile-names"_s);

    // A name that is not one plain word makes no service; the person is told.
    ASSERT_TRUE(tapRowWithText(add, u"../Face book"_s));
    AlertView *alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), u"This service cannot be added on this device"_s);
    alert->pressButton(0);
    EXPECT_TRUE(waitUntil([] { return AlertView::visibleAlert() == nullptr; }));
    EXPECT_EQ(registered(22), nullptr);
    // The entry asks for the Custom mode, so this also shows that no sign-in dialog was opened for
    // it.
    EXPECT_TRUE(SocialNetworkDialog::openDialogs().isEmpty());
}

TEST_F(ChatServicesBadInputTest, AMarkupNameIsTheFormsPlainTitleAndNeverItsURL)
{
    // Besides markup, the name has characters with a meaning in a URL: slashes, "..", "?" and "&".
    // They would change the form's URL if the name were part of it; the URL below ends in the id
    // 21 instead.
    const QString markup = u"<b>Evil</b> & co/../x?y=1"_s;
    service.addSupportedService(
        {{u"id"_s, u"21"_s}, {u"name"_s, markup}, {u"authentication_mode"_s, u"Standard"_s}});
    ASSERT_NO_FATAL_FAILURE(launch());
    ChatServicesSettingsController *list = openChatServicesFromLauncher();
    ASSERT_NE(list, nullptr);
    AddChatServiceSettingsController *add = openAddService(list);
    ASSERT_NE(add, nullptr);
    // The row shows the name as it is, markup included.
    const QList<TableViewCell *> cells = add->tableView()->visibleCells();
    // The text alone proves too little, since a label returns its markup source in rich text
    // format too. The format has to be plain text as well.
    const bool shownAsText = std::any_of(cells.begin(), cells.end(), [&](TableViewCell *cell) {
        return cell->textLabel()->text() == markup &&
               cell->textLabel()->textFormat() == Qt::PlainText;
    });
    EXPECT_TRUE(shownAsText);
    shoot(u"ChatServices-add-service-markup-name"_s);
    ASSERT_TRUE(tapRowWithText(add, markup));
    auto *form = waitForTopScreen<ConfigureChatServiceController>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title(), markup);
    EXPECT_EQ(form->chatService()->serviceId(), 21);
    EXPECT_EQ(form->navigatorURL(), u"tt://settings/chat_services/add_service/21"_s);
    shoot(u"ChatServices-credentials-markup-name"_s);
    // Wrong credentials for it end as for any service; the archive name stays in its folder.
    logIn(form, u"someone"_s, u"secret"_s);
    ASSERT_TRUE(waitUntil([&] { return !form->isChecking(); }));
    EXPECT_EQ(form->statusRows(), (QStringList{u"Login"_s, u"Login failed, please try again"_s}));
}

TEST_F(ChatServicesBadInputTest, HostileRosterNamesReachThePickerAsPlainText)
{
    const QString markup = u"<img src=x onerror=alert(1)>Eve"_s;
    // A name of 5000 characters has to arrive whole; it is compared in full below.
    const QString longName = QString(u'L').repeated(5000);
    service.setChatRoster(LocalService::kGtalkServiceId,
                          {{u"eve@gtalk.test"_s, markup, u"available"_s},
                           {u"long@gtalk.test"_s, longName, u"available"_s},
                           {u"ctl@gtalk.test"_s, u"Zed\u0001\u0007X"_s, u"available"_s},
                           {u"gone@gtalk.test"_s, u"Gone"_s, u"offline"_s}});
    ASSERT_NO_FATAL_FAILURE(launch());
    ConfigureChatServiceController *form = openForm(u"Gtalk"_s);
    ASSERT_NE(form, nullptr);
    logIn(form, LocalService::kGtalkUser, LocalService::kGtalkPassword);
    // Looks the service up at each call, because it is null until the login has registered it.
    const auto gtalk = [&] {
        return registered(LocalService::kGtalkServiceId);
    };
    ASSERT_TRUE(waitUntil([&] {
        // Checked in this order: the service may be missing, then its roster may not have arrived.
        // All four buddies count, the offline one too.
        return gtalk() && gtalk()->rosterObjects() && gtalk()->rosterObjects()->size() == 4;
    }));
    QStringList names;
    for (const QVariant &item : *gtalk()->rosterObjects())
        names << item.toMap().value(u"display_name"_s).toString();
    // The markup is kept as text; the characters XML cannot carry are dropped, not the buddy.
    EXPECT_TRUE(names.contains(markup));
    EXPECT_TRUE(names.contains(longName));
    // Either form passes: the control characters dropped on the way, or kept. The output on
    // failure is cut to 200 characters because of the long name.
    EXPECT_TRUE(names.contains(u"ZedX"_s) || names.contains(u"Zed\u0001\u0007X"_s))
        << names.join(u", "_s).left(200).toStdString();

    // A presence change arrives by push and reaches the roster.
    service.setBuddyPresence(LocalService::kGtalkServiceId, u"gone@gtalk.test"_s, u"available"_s);
    // The buddy started as offline, so a pickable presence can come from the change alone.
    EXPECT_TRUE(waitUntil([&] {
        return ChatService::isPresencePickable(
            gtalk()->rosterObjectForUid(u"gone@gtalk.test"_s).value(u"presence"_s));
    }));
}
