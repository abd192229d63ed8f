-- Report database, schema version 6. Takes and their audio go with their report.
CREATE TABLE IF NOT EXISTS reports (
    id TEXT PRIMARY KEY NOT NULL,
    title TEXT,
    raw_content TEXT,
    content TEXT,
    llm_content TEXT,
    errors_and_suggestions TEXT,
    created_at INTEGER NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL DEFAULT 0,
    read_at INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS reports_created_at ON reports (created_at);

CREATE TABLE IF NOT EXISTS transcriptions (
    id TEXT PRIMARY KEY NOT NULL,
    report_id TEXT NOT NULL REFERENCES reports (id) ON DELETE CASCADE,
    position INTEGER NOT NULL DEFAULT 0,
    raw_content TEXT,
    content TEXT,
    duration_ms INTEGER,
    created_at INTEGER NOT NULL DEFAULT 0,
    audio_state TEXT,
    is_edited INTEGER NOT NULL DEFAULT 0,
    model_id TEXT,
    repetition_collapsed_ms INTEGER,
    lexicon_corrections TEXT
);
CREATE INDEX IF NOT EXISTS transcriptions_report_position ON transcriptions (report_id, position);

CREATE TABLE IF NOT EXISTS recordings (
    id TEXT PRIMARY KEY NOT NULL,
    transcription_id TEXT NOT NULL REFERENCES transcriptions (id) ON DELETE CASCADE,
    audio BLOB NOT NULL,
    format TEXT NOT NULL,
    sample_rate INTEGER NOT NULL,
    byte_size INTEGER NOT NULL,
    created_at INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS recordings_transcription ON recordings (transcription_id);
