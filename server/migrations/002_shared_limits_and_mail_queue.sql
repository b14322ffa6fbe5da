-- What the server knows about its clients between requests lives here, so that any number of
-- server processes enforce one set of limits. These tables are keyed by what they count rather
-- than by owner: with the data distributed by owner they stay local (or reference) tables.

-- Failed logins per claimed owner and client address: owner_key is "owner:<id>", or
-- "email:<address>" for an address no owner has, in lower case. A pair waits until waits_until.
CREATE TABLE login_failures (
    owner_key text COLLATE "C" NOT NULL,
    client_address text COLLATE "C" NOT NULL,
    failures integer NOT NULL,
    last_failure_at timestamptz NOT NULL,
    waits_until timestamptz,
    PRIMARY KEY (owner_key, client_address)
);

-- Requests counted per kind and subject in fixed windows: reset mails asked for per address and
-- per client address, reset attempts per client address, failed ones per owner.
CREATE TABLE request_counts (
    kind text COLLATE "C" NOT NULL,
    subject text COLLATE "C" NOT NULL,
    window_start timestamptz NOT NULL,
    requests integer NOT NULL,
    PRIMARY KEY (kind, subject)
);

-- Passwords that passed the Argon2id check lately, as a keyed BLAKE2b digest whose key never
-- reaches the database. A cache needs no crash safety: unlogged, it stays out of the WAL, the
-- backups and the standbys, and a failover starts it empty.
CREATE UNLOGGED TABLE checked_credentials (
    owner_id uuid PRIMARY KEY,
    digest text NOT NULL,
    expires_at timestamptz NOT NULL
);

-- Reset mails asked for and not yet sent, oldest first. The address as asked, never a token: the
-- mail thread makes the token as it sends the mail.
CREATE TABLE reset_mail_queue (
    id bigserial PRIMARY KEY,
    email text NOT NULL,
    asked_at timestamptz NOT NULL DEFAULT clock_timestamp()
);

-- owners.last_change_at is now the latest stamp handed out, a change's or a download's server
-- time: every later change is stamped after it.
COMMENT ON COLUMN owners.last_change_at IS
    'Latest stamp handed out (a change''s, or a download''s server time); stamps only grow';
