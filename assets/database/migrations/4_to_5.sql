-- Version 5: whether a take's audio is stored, user edits, and the model of each take.
ALTER TABLE transcriptions ADD COLUMN audio_state TEXT;
ALTER TABLE transcriptions ADD COLUMN is_edited INTEGER NOT NULL DEFAULT 0;
ALTER TABLE transcriptions ADD COLUMN model_id TEXT;
