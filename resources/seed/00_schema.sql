-- placeholder schema, replaced by the seed data
CREATE TABLE IF NOT EXISTS Placeholder(id INTEGER);
