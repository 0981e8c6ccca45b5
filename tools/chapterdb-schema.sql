-- Tables of the chapter database as the program uses them (MariaDB 10.x / MySQL 5.6 or newer).
-- InnoDB is required: every writing operation of the program is one transaction.
CREATE TABLE users (
  u_id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  u_name VARCHAR(100) NOT NULL,
  u_pass CHAR(32) NOT NULL,
  u_email VARCHAR(255) NOT NULL DEFAULT '',
  u_level TINYINT UNSIGNED NOT NULL DEFAULT 7,
  u_uploads INT UNSIGNED NOT NULL DEFAULT 0,
  u_downloads INT UNSIGNED NOT NULL DEFAULT 0,
  UNIQUE KEY (u_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The movies are stored in title order (the primary key): the title search, a prefix of the
-- title ordered by title and episode, reads one stretch of the table in that order, without
-- sorting and without a look-up per row. m_id stays unique and numbered by the server. The title
-- search in its default order goes on past the title and episode (disc, language, frame rate, downloads
-- descending). m_title_order holds that whole order, so the server reads matches in it instead of
-- sorting all of them (servers older than MariaDB 10.8 / MySQL 8 read DESC as ascending and sort).
CREATE TABLE movies (
  m_id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  m_uid INT UNSIGNED NOT NULL,
  m_disc TINYINT UNSIGNED NOT NULL DEFAULT 5,
  m_title VARCHAR(255) NOT NULL,
  m_episode VARCHAR(255) NOT NULL DEFAULT '',
  m_duration VARCHAR(32) NOT NULL DEFAULT '00:00:00.000000000',
  m_editions INT UNSIGNED NOT NULL DEFAULT 1,
  m_chapters INT UNSIGNED NOT NULL DEFAULT 1,
  m_langietf VARCHAR(64) NOT NULL DEFAULT 'und',
  m_notes TEXT NOT NULL,
  m_downloads INT UNSIGNED NOT NULL DEFAULT 0,
  m_chapnaming TINYINT UNSIGNED NOT NULL DEFAULT 0,
  m_fps VARCHAR(32) NOT NULL DEFAULT '',
  m_cgid INT UNSIGNED NULL,
  m_chaps MEDIUMBLOB NOT NULL,
  m_tags MEDIUMBLOB NULL,
  PRIMARY KEY (m_title, m_episode, m_id),
  UNIQUE KEY (m_id),
  KEY m_title_order (m_title, m_episode, m_disc, m_langietf, m_fps, m_downloads DESC),
  KEY (m_uid),
  KEY (m_cgid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE logs (
  l_id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  l_uid INT UNSIGNED NOT NULL,
  l_uid_edit INT UNSIGNED NULL,
  l_date DATE NOT NULL,
  l_time TIME NOT NULL,
  l_mid INT UNSIGNED NULL,
  l_action VARCHAR(8) NOT NULL,
  l_log VARCHAR(64) NOT NULL DEFAULT '',
  KEY (l_date, l_time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
