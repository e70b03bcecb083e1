-- The SALES creator's own tables: kept in a second file that the DEMO database
-- attaches under that creator's name (see ORVEK_SCHEMAS), so that names such as
-- SALES.REGIONS are qualified by another creator than the owner.
CREATE TABLE REGIONS (
  REGION CHAR(2) NOT NULL PRIMARY KEY,
  NAME VARCHAR(30) NOT NULL,
  TARGET DECIMAL(11,2)
);
INSERT INTO REGIONS VALUES ('DE', 'Germany', 250000), ('FR', 'France', 180000),
  ('NL', 'Netherlands', 90000.5), ('GB', 'Great Britain', NULL);
