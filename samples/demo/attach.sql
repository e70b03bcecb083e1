-- Other creators' table files, attached by the kernel's driver under the creator's
-- name whenever the database is opened; paths are relative to this database's folder.
CREATE TABLE ORVEK_SCHEMAS (CREATOR VARCHAR(18) NOT NULL PRIMARY KEY, FILENAME VARCHAR(254) NOT NULL);
INSERT INTO ORVEK_SCHEMAS VALUES ('SALES', 'demo_sales.sqlite');
