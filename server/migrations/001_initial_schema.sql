-- Every table leads its primary key and its indexes with owner_id, so the data can be
-- distributed by owner without changing a query. Two lookups are global by nature and are the
-- exceptions: an owner found by e-mail address, and the owner that holds an entity id (ids are
-- made on the devices, and one owner must never take over another owner's id).

CREATE TABLE owners (
    id uuid PRIMARY KEY,
    username text NOT NULL,
    email text NOT NULL,
    password_hash text NOT NULL,
    -- Stamp of the owner's last change; change stamps only ever grow, whatever the clock does.
    last_change_at timestamptz NOT NULL DEFAULT clock_timestamp(),
    created_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE UNIQUE INDEX owners_email_key ON owners (lower(email));

CREATE TABLE entity_ids (
    id text COLLATE "C" PRIMARY KEY,
    owner_id uuid NOT NULL REFERENCES owners (id)
);

-- Register order compares texts by character code, as the program does: hence COLLATE "C".
CREATE TABLE accounts (
    owner_id uuid NOT NULL REFERENCES owners (id),
    id text COLLATE "C" NOT NULL,
    name text NOT NULL,
    account_type text NOT NULL,
    current_balance bigint NOT NULL DEFAULT 0,
    updated_at text,
    is_deleted boolean NOT NULL DEFAULT false,
    deleted_at text,
    changed_at timestamptz NOT NULL,
    PRIMARY KEY (owner_id, id)
);
CREATE INDEX accounts_changes ON accounts (owner_id, changed_at);

CREATE TABLE transactions (
    owner_id uuid NOT NULL,
    id text COLLATE "C" NOT NULL,
    account_id text COLLATE "C" NOT NULL,
    transaction_date text COLLATE "C" NOT NULL,
    checknumber text,
    payee text NOT NULL,
    category text,
    comment text,
    amount bigint NOT NULL,
    balance bigint NOT NULL DEFAULT 0,
    clr text,
    source_transfer_name text,
    transfer_accountid text COLLATE "C",
    transfer_group_id text COLLATE "C",
    transaction_type text NOT NULL,
    created_at text COLLATE "C",
    updated_at text,
    is_deleted boolean NOT NULL DEFAULT false,
    deleted_at text,
    changed_at timestamptz NOT NULL,
    PRIMARY KEY (owner_id, id),
    FOREIGN KEY (owner_id, account_id) REFERENCES accounts (owner_id, id)
);
CREATE INDEX transactions_register ON transactions
    (owner_id, account_id, transaction_date, (CASE WHEN amount > 0 THEN 0 ELSE 1 END),
     created_at NULLS FIRST, id)
    WHERE NOT is_deleted;
CREATE INDEX transactions_changes ON transactions (owner_id, changed_at);
CREATE INDEX transactions_transfer_groups ON transactions (owner_id, transfer_group_id)
    WHERE transfer_group_id <> '';

-- Only a hash of each token is kept: a copy of the database does not let anyone reset a password.
CREATE TABLE password_reset_tokens (
    owner_id uuid NOT NULL REFERENCES owners (id),
    token_hash text NOT NULL,
    expires_at timestamptz NOT NULL,
    PRIMARY KEY (owner_id, token_hash)
);
