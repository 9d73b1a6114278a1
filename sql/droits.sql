-- The role configuration-pda needs, and nothing more: run once, as SYSDBA or
-- the database's owner, in KT4_GESTION, after sql/schema.sql or on the site's
-- own tables:
--   isql-fb -user SYSDBA -i droits.sql SERVEUR/PORT:KT4_GESTION
-- then give it to the operators' user (see the administrator's guide):
--   CREATE USER OPERATEUR PASSWORD '...';
--   GRANT CONFIGURATION_PDA TO USER OPERATEUR;
-- and write Utilisateur=OPERATEUR and Role=CONFIGURATION_PDA in the
-- configuration file.

SET AUTODDL ON;

CREATE ROLE CONFIGURATION_PDA;

-- The station list, the loads, the exports, the checks of an import and the
-- lists of an item's configurations.
GRANT SELECT ON STATION TO ROLE CONFIGURATION_PDA;
GRANT SELECT ON PDA_CONFIGURATION TO ROLE CONFIGURATION_PDA;
GRANT SELECT ON ARTICLE_SECTEUR TO ROLE CONFIGURATION_PDA;
GRANT SELECT ON ARTICLE_GROUPE TO ROLE CONFIGURATION_PDA;
GRANT SELECT ON ARTICLE TO ROLE CONFIGURATION_PDA;
GRANT SELECT ON FILTRE TO ROLE CONFIGURATION_PDA;

-- A save writes only detail rows: those it adds, those it removes.
GRANT SELECT, INSERT, DELETE ON PDA_CONFIGURATION_DETAIL TO ROLE CONFIGURATION_PDA;

-- Two workstations writing the same configuration take turns: each save
-- locks the configuration's row (SELECT ... WITH LOCK), which the server
-- allows only to who may update the row. One column is enough, its key. It
-- also lets the role renumber a configuration that no detail row refers to
-- (the foreign key of the details forbids the others), and hold a
-- configuration's lock to keep the other workstations from saving it; the
-- administrator's guide, under Security, shows a trigger that forbids the
-- renumbering.
GRANT UPDATE (PDAC_ID) ON PDA_CONFIGURATION TO ROLE CONFIGURATION_PDA;

COMMIT;
