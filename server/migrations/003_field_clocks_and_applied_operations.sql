-- Two computers edit one register: changes merge field by field.

-- The clock of each field's last change, by the payload's key ("payee", "is_deleted"), as the
-- device that made it sent it (or the server's own for a client that sends none). A field a row
-- has no clock for was written before clocks and is older than any change.
ALTER TABLE transactions ADD COLUMN field_clocks jsonb NOT NULL DEFAULT '{}';

-- The operations of batches already applied, by the id the device gave each write of a queue
-- item: a batch sent again (its answer was lost) changes nothing. Housekeeping drops them after
-- 30 days; a replay later than that is still merged by its clocks, so it undoes nothing newer.
-- The index of their age serves only that clean-up, which runs over all owners.
CREATE TABLE applied_operations (
    owner_id uuid NOT NULL REFERENCES owners (id),
    operation_id text COLLATE "C" NOT NULL,
    applied_at timestamptz NOT NULL,
    PRIMARY KEY (owner_id, operation_id)
);
CREATE INDEX applied_operations_age ON applied_operations (applied_at);
