-- Version 6: loop detection and lexicon corrections per take; indexes for loading.
ALTER TABLE transcriptions ADD COLUMN repetition_collapsed_ms INTEGER;
ALTER TABLE transcriptions ADD COLUMN lexicon_corrections TEXT;
CREATE INDEX IF NOT EXISTS reports_created_at ON reports (created_at);
CREATE INDEX IF NOT EXISTS transcriptions_report_position ON transcriptions (report_id, position);
