-- Version 4: laid-out text, its remarks, and the read time of a report.
ALTER TABLE reports ADD COLUMN llm_content TEXT;
ALTER TABLE reports ADD COLUMN errors_and_suggestions TEXT;
ALTER TABLE reports ADD COLUMN read_at INTEGER NOT NULL DEFAULT 0;
