-- Version 2: the raw engine text next to the processed one, and take durations.
ALTER TABLE reports ADD COLUMN raw_content TEXT;
ALTER TABLE transcriptions ADD COLUMN raw_content TEXT;
ALTER TABLE transcriptions ADD COLUMN duration_ms INTEGER;
