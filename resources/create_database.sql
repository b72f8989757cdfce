-- Creation script of the message store ("Ombrel.sqlite" in the documents folder).
--
-- Database::createIfNecessaryWithForce runs this whole file with one sqlite3_exec call on a
-- freshly deleted file, then overwrites the version and creation time of the database_info row.
-- Everything runs in one transaction: a failure part-way leaves the file without any table once
-- the connection is closed, never with half a schema.
--
-- The tables use plain CREATE TABLE on purpose: a rebuild deletes the file first, so running
-- this on a file that already holds the schema is a mistake and must fail rather than pass
-- silently.
--
-- Declared types only give the affinities the statements need. No foreign keys and no NOT NULL:
-- the writers keep the rows consistent, and a constraint failure on a messages insert is read as
-- "already stored", so it must come from the unique server id alone.

BEGIN TRANSACTION;

-- One party of a conversation: a destination (phone number or chat-service user id) on one
-- chat service (0 = texting).
CREATE TABLE recipients (
    recipient_id INTEGER PRIMARY KEY,
    destination TEXT,
    chat_service_id INTEGER,
    cannot_call INTEGER DEFAULT 0,
    ab_record_id INTEGER,
    ab_record_modification_date TEXT,
    display_name TEXT,
    image_url TEXT
);

-- One conversation. recipient_ids is the identity text (ascending ids joined with ","); it must
-- have text affinity so that a lookup binding the integer 7 finds the text "7".
-- AUTOINCREMENT: thread ids live on in screen URLs and archived inbox rows, so a deleted
-- thread's id must never come back for another conversation.
CREATE TABLE threads (
    thread_id INTEGER PRIMARY KEY AUTOINCREMENT,
    recipient_ids TEXT,
    unread_message_count INTEGER DEFAULT 0
);

-- Membership: one row per recipient of a thread.
CREATE TABLE thread_recipients (
    thread_id INTEGER,
    recipient_id INTEGER
);

-- One row per message. server_message_id stays NULL until the server accepts a sent message;
-- UNIQUE makes a second copy of a received message fail with SQLITE_CONSTRAINT, which the
-- receive and send paths read as "already stored".
-- AUTOINCREMENT: the local id, plus the file's creation time, goes to the server as the client
-- message id, so ids of deleted messages must never be reused.
CREATE TABLE messages (
    client_message_id INTEGER PRIMARY KEY AUTOINCREMENT,
    server_message_id INTEGER UNIQUE,
    thread_id INTEGER,
    time_stamp TEXT,
    text TEXT,
    is_inbound INTEGER,
    status INTEGER DEFAULT 0
);

-- Per-receiver delivery status of a sent message.
CREATE TABLE statuses (
    server_message_id INTEGER,
    recipient_id INTEGER,
    status INTEGER
);

-- Server ids of locally deleted messages whose deletion the server has not confirmed yet.
CREATE TABLE deleted_messages (
    server_message_id INTEGER
);

-- Exactly one row: schema version and the file's creation time in seconds since 1970.
CREATE TABLE database_info (
    version REAL,
    creation_unix_time INTEGER
);

-- Finding a sender or recipient by either number form, with or without its chat service
-- ("(destination=? OR destination=?) AND chat_service_id=?"), and linking or unlinking a
-- number's rows to an address-book person.
CREATE INDEX recipients_by_destination ON recipients (destination, chat_service_id);

-- Address-book matching walks every linked row ("WHERE ab_record_id IS NOT NULL"). Partial, so
-- that it holds the few linked rows only; a plain index would not be chosen for IS NOT NULL.
CREATE INDEX recipients_by_ab_record_id ON recipients (ab_record_id)
    WHERE ab_record_id IS NOT NULL;

-- Finding the thread of a recipient set by its identity text ("WHERE recipient_ids=?").
CREATE INDEX threads_by_recipient_ids ON threads (recipient_ids);

-- A thread's recipients ("SELECT recipient_id FROM thread_recipients WHERE thread_id=?"), read
-- from the index alone; also the inbox join, the destinations of an unsent message and the
-- membership delete of a thread.
CREATE INDEX thread_recipients_by_thread ON thread_recipients (thread_id, recipient_id);

-- A thread's messages in time order: the thread screen's load ("ORDER BY time_stamp ASC"), the
-- inbox's newest message per thread ("max(time_stamp)", "ORDER BY time_stamp DESC LIMIT 1"),
-- the message count of a thread and the copy and delete of a thread's messages.
CREATE INDEX messages_by_thread ON messages (thread_id, time_stamp);

-- The send pass picks the unsent messages ("WHERE status=3"), a handful among many.
CREATE INDEX messages_by_status ON messages (status);

-- A send reply replaces a message's per-receiver rows ("DELETE FROM statuses WHERE
-- server_message_id=?").
CREATE INDEX statuses_by_server_message_id ON statuses (server_message_id);

-- Forgetting each id that the server confirmed as deleted ("DELETE FROM deleted_messages WHERE
-- server_message_id=?"); the list grows while the server is unreachable.
CREATE INDEX deleted_messages_by_server_message_id ON deleted_messages (server_message_id);

-- The creation overwrites both values right after running this script.
INSERT INTO database_info (version, creation_unix_time) VALUES (1.1, 0);

COMMIT TRANSACTION;
